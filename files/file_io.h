// Everything the readers and writers share, for code that uses most of it; a file that
// needs one concept includes that header alone.
#pragma once

#include "files/atomic_file.h"
#include "files/curve_data.h"
#include "files/file_access.h"
#include "files/text_lines.h"
