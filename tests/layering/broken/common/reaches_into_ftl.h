#pragma once
#include "ftl/drive.h"
