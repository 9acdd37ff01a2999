// A lighter construction path for the counters of single individuals.
//
// An individual contributes two chromosomes per locus, so its counter never
// holds more than two sizes; the 40-row table of an ordinary counter would
// leave 38 rows unused in every individual counter (hundreds of megabytes
// for thousands of individuals and loci). These counters hold three rows:
// the two sizes and the one free row every counter keeps. Their capacity()
// reports the rows held.
#pragma once

#include "model/lociclass.h"

// Counts one individual's two chromosomes (both with the haploid flag given)
// into a fresh three-row counter, sorted.
AllelCount IndividualCounter(int first, int second, int haploidFlag);

// The counters of individual i (0-based) of population p at every locus, as
// Datensatz::AllelCountInd builds them (the haploid flag of chromosome 2i for
// both chromosomes), with three-row tables.
CounterRow AllelCountIndLight(const Datensatz& data, int p, int i);
