#pragma once

namespace sonotime {

// The version the program reports: in the About box, for --version and to the platform.
inline constexpr char ProgramVersion[] = "1.0";

}  // namespace sonotime
