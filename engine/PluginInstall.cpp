#include "engine/PluginInstall.h"
