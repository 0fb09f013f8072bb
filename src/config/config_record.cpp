#include "config/config_record.h"

namespace zumgrade {

ConfigRecord globalConfig;

}  // namespace zumgrade
