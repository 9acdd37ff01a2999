# Reads a Genepop file with Biopython and prints what it found: the number of
# loci and populations, then one line per individual with its allele codes.
import sys

from Bio.PopGen import GenePop

with open(sys.argv[1]) as handle:
    record = GenePop.read(handle)
print(len(record.loci_list), len(record.populations), " ".join(record.loci_list))
for index, population in enumerate(record.populations):
    for name, alleles in population:
        codes = " ".join("%d/%d" % (a[0] or 0, a[1] or 0) for a in alleles)
        print("%d %s %s" % (index, name, codes))
