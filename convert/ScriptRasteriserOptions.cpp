#include "convert/ScriptRasteriserOptions.h"

#include "convert/ScriptSettings.h"

std::chrono::milliseconds ScriptRasteriserOptions::defaultBound()
{
    using namespace std::chrono_literals;
    return ScriptSettings::defaultTimeLimit() + 30s;
}
