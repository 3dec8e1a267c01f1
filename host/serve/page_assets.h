// The page's files (page/*.html, *.css, *.js), built into the binary: the server loads nothing from
// disk or the network to show the panel.
#ifndef VORN_HOST_SERVE_PAGE_ASSETS_H
#define VORN_HOST_SERVE_PAGE_ASSETS_H

#include <string_view>

namespace vorn_host {

struct page_asset {
  const char *name; // "index.html"
  const char *contentType;
  std::string_view bytes;
};

// The asset named `name`, or null.
const page_asset *findPageAsset(std::string_view name);

} // namespace vorn_host

#endif
