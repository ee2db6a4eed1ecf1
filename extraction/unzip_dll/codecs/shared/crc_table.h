#pragma once
// The CRC tables live in support/; bzip2 names them from here.
#include "support/crc_table.h"
