// The descriptive-statistics tables build their cells with the shared text cells.
#pragma once

#include "output/textcells.h"
