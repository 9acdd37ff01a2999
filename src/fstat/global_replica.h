// Shared by the two heterogeneity-among-loci schemes.
#pragma once

// Loci drawn per replica from the ReplicaLoci setting: 0 all loci, n > 0
// that many (at most lociCount - 1 when n exceeds lociCount), n < 0 all but
// |n|; never below 1 (2 when there are at least two loci).
int LociPerReplica(int replicaLoci, int lociCount);
