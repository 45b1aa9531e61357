#include "app/app_paths.h"
