#include "core/world.h"
#include "host/api.h"
  #  include "common/text.h"
