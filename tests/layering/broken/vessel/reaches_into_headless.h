// The ship reaching the headless host: by its folder, by a relative path and
// by a bare name that only a relative search would find.
#pragma once
#include "ftl/drive.h"
#include "headless/core/world.h"
#include "../headless/core/world.h"
#include "world.h"
