#include "core/world.h"
#include "host/api.h"
  #  include "common/no_case.h"
