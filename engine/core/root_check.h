// Whether the data root could be found safely.
#pragma once

#include <string>

// "" when the data root came from TEMBROOK_DATA, XDG_DATA_HOME or HOME;
// otherwise why there is none. A shared folder such as /tmp is never taken
// in their place: anyone could plant files there or read the takes.
std::string data_root_problem();
