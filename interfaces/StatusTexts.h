#pragma once

// Status-bar messages that the shell and the library both give.
namespace statustext {

// A view, tab or window refused while a run evolves.
inline constexpr const char* kRunEvolving =
    "The run is evolving: stop it (Run > Stop, the STOP button or Esc) before opening another view.";

} // namespace statustext
