// The component's life as `vorn-host serve` drives it, and its name on the page.
#ifndef VORN_HOST_SERVE_COMPONENT_LIFE_H
#define VORN_HOST_SERVE_COMPONENT_LIFE_H

namespace vorn_host {

enum class component_life {
  not_loaded, // the library is not loaded (it could not be, or the host is ending)
  live,       // created, taking messages
  deleted,    // deleted by the page; it may be created again
  crashed,    // a fatal signal in a call: abandoned, the library must be loaded again
  ended,      // it ended the process (exit()): the host is ending
};

// "not loaded", "live", "deleted", "crashed", "ended": the status the page shows.
inline const char *lifeName(component_life life) {
  switch (life) {
  case component_life::live:
    return "live";
  case component_life::deleted:
    return "deleted";
  case component_life::crashed:
    return "crashed";
  case component_life::ended:
    return "ended";
  case component_life::not_loaded:
    break;
  }
  return "not loaded";
}

} // namespace vorn_host

#endif
