// Includes only what the drive may.
#pragma once
#include <cstdio>

#include "common/mechanism.h"
#include "ftl/drive.h"
#include "host/api.h"
