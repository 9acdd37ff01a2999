# Writes the small fixtures of the input catalogue (tests/reliability/catalogue_test.cpp)
# into the current folder: python3 make_fixtures.py
import os
H1 = "2\t\t\t.\t.\t.\t.\n"
H2 = "\t\t\tL1\tL1b\tL2\tL2b\n"
ROWS = ["A\td\t1\t120\t124\t88\t90", "A\td\t1\t122\t120\t90\t92", "A\td\t1\t120\t120\t88\t92",
        "B\td\t2\t120\t120\t88\t88", "B\th\t2\t124\t124\t92\t92", "B\td\t2\t122\t124\t90\t88"]
def lines(rows, end="\n"):
    return end.join(rows) + end
def base(rows=ROWS, end="\n"):
    return (H1 + H2).replace("\n", end) + lines(rows, end)
def row(pop, grp, a, mark="d"):
    return "\t".join([pop, mark, str(grp)] + [str(x) for x in a])
files = {}
# ---- rejected ----
files["empty.dat"] = b""
files["binary.dat"] = bytes((i * 151 + 7) % 256 for i in range(3000))
files["binary_digit.dat"] = b"2" + bytes((i * 73 + 11) % 256 for i in range(2000))
files["no_line_end.dat"] = b"2\t\t\t.\t.\t.\t."
files["format_line_only.dat"] = b"2\t\t\t.\t.\t.\t.\n"
files["only_headers.dat"] = (H1 + H2).encode()
files["only_headers_three.dat"] = (H1 + H1 + H2).encode()
files["four_tab_lines.dat"] = (H1 + H2 + H2 + H2 + lines(ROWS)).encode()
files["format_three.dat"] = base().replace("2", "3", 1).encode()
files["utf8_bom.dat"] = b"\xef\xbb\xbf" + base().encode()
files["zero_loci.dat"] = ("2\t\t\n\t\t\t\n" + "A\td\t1\nB\td\t2\n").encode()
files["long_pop_name.dat"] = (H1 + H2 + lines([row("P" * 120, 1, [120, 124, 88, 90])] + ROWS)).encode()
files["long_locus_name.dat"] = (H1 + "\t\t\t" + "L" * 150 + "\tL1b\tL2\tL2b\n" + lines(ROWS)).encode()
files["allele_over_32bit.dat"] = (H1 + H2 + lines(ROWS[:2] + [row("A", 1, [120, 4294967296, 88, 90])] + ROWS[3:])).encode()
files["allele_over_long.dat"] = (H1 + H2 + lines(ROWS[:4] + [row("B", 2, [120, 124, 88, "-99999999999999999999999"])] + ROWS[5:])).encode()
files["allele_int_min.dat"] = (H1 + H2 + lines(ROWS[:1] + [row("A", 1, [120, -2147483649, 88, 90])] + ROWS[2:])).encode()
files["group_over_30bit.dat"] = (H1 + H2 + lines([row("A", 1073741824, [120, 124, 88, 90])] + ROWS[1:])).encode()
files["group_negative_over.dat"] = (H1 + H2 + lines(ROWS[:3] + [row("B", -1073741825, [120, 124, 88, 90])] + ROWS[4:])).encode()
files["group_over_long.dat"] = (H1 + H2 + lines(ROWS[:5] + [row("B", "123456789012345678901234567890", [120, 124, 88, 90])])).encode()
files["repeat_over_32bit.dat"] = ("2\t\t\t2\t.\t8589934592\t.\n" + "\t\t\t1\t.\t0\t.\n" + H2 + lines(ROWS)).encode()
# ---- accepted ----
files["cr_only.dat"] = base(end="\r").encode()
files["crlf.dat"] = base(end="\r\n").encode()
files["mixed_line_ends.dat"] = (H1 + H2.replace("\n", "\r\n") + "\r".join(ROWS[:3]) + "\r\n" + "\n".join(ROWS[3:]) + "\n").encode()
files["no_final_line_end.dat"] = base().rstrip("\n").encode()
files["crlf_no_final_line_end.dat"] = base(end="\r\n").rstrip("\r\n").encode()
files["short_lines.dat"] = (H1 + H2 + lines(["A\td\t1\t120", "A\td", "A", "A\td\t1\t120\t124\t88", "B\td\t2\t120\t120\t88\t88", "B\td\t2\t\t"])).encode()
files["long_lines.dat"] = (H1 + H2 + lines([r + "\t130\t140\tx\t\t\t999999999999999\tmore text" for r in ROWS])).encode()
files["nul_bytes.dat"] = (H1 + H2 + lines(ROWS)).encode().replace(b"A\td\t1\t122", b"A\td\t1\t1\x0022").replace(b"B\th\t2\t124", b"B\x00\th\t2\t\x00124")
files["text_alleles.dat"] = (H1 + H2 + lines([row("A", 1, ["?", "NA", 88, 90]), row("A", 1, ["12abc", "-", "x88", " 92"]), row("A", 1, ["0", "00", "+120", "1e3"]),
                                               row("B", 2, ["abc", "120", "..", ";"]), row("B", 2, ["-5", "124", "92", "92"]), row("B", 2, ["\"120\"", "'124'", "0x58", "90.5"])])).encode()
files["group_text.dat"] = (H1 + H2 + lines([row("A", "one", [120, 124, 88, 90]), row("A", "", [122, 120, 90, 92]), row("A", "1.5", [120, 120, 88, 92]),
                                             row("B", " 7", [120, 120, 88, 88]), row("B", "+3x", [124, 124, 92, 92]), row("B", "-", [122, 124, 90, 88])])).encode()
files["bounds_32bit.dat"] = (H1 + H2 + lines([row("A", 1073741823, [2147483647, 2147483647, 88, 90], "h"), row("A", -1073741824, [-2147483648, 120, 88, 90]),
                                               row("A", 1, [120, 2147483646, 88, 92]), row("B", 2, [120, 120, 2147483647, 1]), row("B", 2, [124, 124, 92, 92]), row("B", 2, [122, 124, 90, 88])])).encode()
files["negative_groups.dat"] = (H1 + H2 + lines([row("A", -1, [120, 124, 88, 90]), row("A", -2, [122, 120, 90, 92], "h"), row("A", -1, [120, 120, 88, 92]),
                                                  row("B", -7, [120, 120, 88, 88]), row("B", 0, [124, 124, 92, 92]), row("B", -1073741824, [122, 124, 90, 88])])).encode()
files["negative_alleles.dat"] = (H1 + H2 + lines([row("A", 1, [-120, 124, 88, -90]), row("A", 1, [-1, -1, -5, -5])] + ROWS[2:])).encode()
files["one_individual_pop.dat"] = (H1 + H2 + lines(ROWS[:3] + [row("C", 3, [120, 122, 88, 90])] + ROWS[3:])).encode()
files["one_individual_total.dat"] = (H1 + H2 + lines([row("A", 1, [120, 124, 88, 90])])).encode()
files["one_population.dat"] = (H1 + H2 + lines(ROWS[:3])).encode()
files["untyped_locus.dat"] = (H1 + H2 + lines([r.rsplit("\t", 2)[0] + "\t\t" for r in ROWS])).encode()
files["all_untyped.dat"] = (H1 + H2 + lines([p + "\td\t1\t?\t?\t?\t?" for p in "AAABBB"])).encode()
files["untyped_population.dat"] = (H1 + H2 + lines(ROWS[:3] + ["C\td\t3\t\t\t\t", "C\td\t3\t?\t?\t?\t?"] + ROWS[3:])).encode()
files["monomorphic.dat"] = (H1 + H2 + lines([row(p, 1, [120, 120, 88, 88]) for p in "AAABBB"])).encode()
files["all_haploid.dat"] = (H1 + H2 + lines([r.replace("\td\t", "\th\t") for r in ROWS])).encode()
files["pop_names_paths.dat"] = (H1 + H2 + lines([row("a/b", 1, [120, 124, 88, 90]), row("a/b", 1, [122, 120, 90, 92]), row("..", 2, [120, 120, 88, 92]), row("..", 2, [124, 120, 88, 92]),
                                                  row("../../../../../../../../../../tmp/qvl_escape", 3, [120, 120, 88, 88]), row(".", 4, [124, 124, 92, 92]), row("/", 5, [122, 124, 90, 88]),
                                                  row("/tmp/qvl_abs", 6, [122, 122, 90, 90]), row("", 7, [120, 124, 88, 90])])).encode()
files["pop_names_odd.dat"] = (H1 + "\t\t\t%s%n%d\tL 1b\t\"L2\"\t\xc3\xa4\xc3\xb6\n" + lines([row("%s%s%s%n", 1, [120, 124, 88, 90]), row("%s%s%s%n", 1, [122, 120, 90, 92]),
                                                  row("Pop with blanks ", 2, [120, 120, 88, 92]), row("\"quoted\";,", 3, [124, 124, 92, 92]), row("Z\xc3\xbcrich\xe9", 4, [122, 124, 90, 88]),
                                                  row("\x01\x7f\x1b[31m", 5, [120, 124, 88, 90]), row("*?[]$(x)`x`", 6, [122, 122, 90, 90])])).encode("latin-1")
files["name_99_chars.dat"] = (H1 + "\t\t\t" + "L" * 99 + "\tL1b\tL2\t" + "M" * 99 + "\n" + lines([row("P" * 99, 1, [120, 124, 88, 90])] + ROWS)).encode()
files["repeated_pop_names.dat"] = (H1 + H2 + lines([ROWS[0], ROWS[3], ROWS[1], ROWS[4], ROWS[2], ROWS[5]])).encode()
files["blank_lines.dat"] = (H1 + H2 + "\n" + "\n".join(ROWS[:3]) + "\n\n\n" + "\n".join(ROWS[3:]) + "\n\n\n").encode()
files["three_header_lines.dat"] = ("2\t\t\t4\t.\t2\t.\n" + "2\t\t\t0\t.\t1\t.\n" + H2 + lines(ROWS)).encode()
files["repeat_text.dat"] = ("2\t\t\tx\t.\t-3\t.\n" + "2\t\t\t0\t.\t99999\t.\n" + H2 + lines(ROWS)).encode()
files["one_column.dat"] = ("1\t\t\t.\t.\n\t\t\tL1\tL2\n" + lines([p + "\th\t1\t" + a for p, a in zip("AAABBB", ["120\t88", "122\t90", "\t88", "124\t92", "120\t", "?\t?"])])).encode()
files["few_names.dat"] = (H1 + "\t\t\tL1\n" + lines(ROWS)).encode()
files["trailing_tabs.dat"] = (H1.replace("\n", "\t\n") + H2.replace("\n", "\t\t\n") + lines([r + "\t\t\t" for r in ROWS])).encode()
files["huge_alleles.dat"] = (H1 + H2 + lines([row(p, 1, [a, b, 88, 90]) for p, a, b in zip("AAABBB", [1, 2000000000, 5, 1000000000, 7, 2147483647], [2147483647, 3, 1999999999, 1, 100000, 2])])).encode()
files["many_alleles.dat"] = (H1 + H2 + lines([row("A" if i < 40 else "B", 1, [100 + i, 300 + 7 * i, 1000 + i * i, 50 + i]) for i in range(80)])).encode()
files["one_locus.dat"] = ("2\t\t\t.\t.\n\t\t\tL1\tL1b\n" + lines([r.rsplit("\t", 2)[0] for r in ROWS])).encode()
files["dos_eof.dat"] = base(end="\r\n").encode() + b"\x1a"
# ---- rejected: wide text encodings ----
files["utf16le.dat"] = base().encode("utf-16-le")
files["utf16le_bom.dat"] = b"\xff\xfe" + base().encode("utf-16-le")
files["utf16be.dat"] = base(end="\r\n").encode("utf-16-be")
files["utf16be_bom.dat"] = b"\xfe\xff" + base().encode("utf-16-be")
files["utf32le_bom.dat"] = b"\xff\xfe\x00\x00" + base().encode("utf-32-le")
files["utf32be.dat"] = base().encode("utf-32-be")
# ---- rejected: an individual read as the locus-name line ----
files["first_pop_unnamed.dat"] = (H1 + H2 + lines([row("", 1, [120, 124, 88, 90])] + ROWS)).encode()
files["no_name_line.dat"] = (H1 + lines(ROWS)).encode()
# ---- accepted: numbers as locus names in a proper name line; names that print alike ----
files["numeric_locus_names.dat"] = (H1 + "\t\t\t1\t2\t3\t4\n" + lines(ROWS)).encode()
files["pop_names_alike.dat"] = (H1 + H2 + lines([row("A", 1, [120, 124, 88, 90]), row("A ", 1, [122, 120, 90, 92]), row(" A", 1, [120, 120, 88, 92]),
                                                  row("b", 2, [120, 120, 88, 88]), row("B", 2, [124, 124, 92, 92]), row("A", 3, [122, 124, 90, 88])])).encode()
# ---- IM locus information files (with a data file of two loci and two header lines) ----
IMH = "2\t\t\t\t\t\t\n\t\t\tL1\tL1b\tL2\tL2b\n"
files["im_nan.txt"] = (IMH + "inh\t\t\t1\t\tnan\t\nmut\t\t\t0,001\t\t0,002\t\n").encode()
files["im_inf.txt"] = (IMH + "inh\t\t\t1\t\t1\t\nmut\t\t\t-inf\t\t0,002\t\n").encode()
files["im_garbage.txt"] = (IMH + "inh\t\t\t1\t\t0,25\t\nmut\t\t\t0,001\t\t2e-4xyz\t\n").encode()
files["im_utf16.txt"] = (IMH + "inh\t\t\t1\t\t0,25\t\nmut\t\t\t0,001\t\t0,002\t\n").encode("utf-16")
files["im_good.txt"] = (IMH + "inh\t\t\t1\t\t?\t\nmut\t\t\t 0,001 \t\t2e-4\t\n").encode()
for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
print(len(files))
