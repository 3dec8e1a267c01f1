// A playlist driven by its parent's indexed requests: select=N plays item N, add=T appends an item,
// return=items|count|all answers the list, its length or both. Its items are standard containers.
#include <cstring>
#include <string>
#include <vector>

#include "shape_faults.h"
#include "vorn_component_export.h"
#include "vorn_script_helper.h"

#define playlist_select_past_end 1 // select=N accepts N equal to the count: a null item is read
#define playlist_leaks_on_count 2  // 16 bytes lost on every return=count
#define playlist_oversized_items 3 // the reply to return=items in a block 8 bytes too long

class Playlist : public vorn_script_helper {
public:
  Playlist(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow("1", "playlist.vorn_ui", "");
  }

  void *callback(void *data, int type) override {
#if SHAPE_FAULT == playlist_oversized_items
    if (type == 3 && data != nullptr && std::strcmp(static_cast<const char *>(data), "return=items") == 0) {
      const std::string reply = joined();
      char *block = static_cast<char *>(std::malloc(reply.size() + 9));
      std::memset(block, 0, reply.size() + 9);
      std::memcpy(block, reply.data(), reply.size());
      own = block;
      return block;
    }
    if (type == 5 && data != nullptr && data == own) {
      std::free(data);
      own = nullptr;
      return nullptr;
    }
#endif
    return vorn_script_helper::callback(data, type);
  }

  void controlEvent(control_notice *notice) override {
    if (notice->panel() != "1" || notice->id() != "next" || items.empty())
      return;
    vorn_string shown; // what the panel shows now, the one the user saw
    textGet("text", "1", "now", shown);
    play((playing + 1) % static_cast<int>(items.size()));
  }

  vorn_string parentRequest(parent_notice *notice) override {
    const vorn_string command = notice->command(), value = notice->value();
    if (command == "select") {
      int n = 0;
      const int count = static_cast<int>(items.size());
#if SHAPE_FAULT == playlist_select_past_end
      if (value.toInt(n) && n >= 0 && n <= count)
#else
      if (value.toInt(n) && n >= 0 && n < count)
#endif
        play(n);
    } else if (command == "add" && value.length() > 0 && items.size() < 16) {
      items.emplace_back(value.data());
    } else if (command == "return" && value == "items") {
      return joined().c_str();
    } else if (command == "return" && value == "count") {
#if SHAPE_FAULT == playlist_leaks_on_count
      shape::lose(16);
#endif
      return ("count=" + std::to_string(items.size())).c_str();
    } else if (command == "return" && value == "all") {
      return (joined() + "\nplaying=" + std::to_string(playing)).c_str();
    } else if (command == "_commands") {
      return "select=[index]\nadd=[text]\nreturn=[items|count|all]";
    }
    return vorn_string();
  }

  void numberedEvent(int id) override { sendEt(id); }
  int event1(record_notice *) override { return 0; }

private:
  void play(int n) {
    playing = n;
    textPut("text", find(n)->c_str(), "1", "now");
  }

  // The item at `n`, or null past the end.
  const std::string *find(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < items.size() ? &items[static_cast<std::size_t>(n)]
                                                                : nullptr;
  }

  std::string joined() const {
    std::string out = "items=";
    for (std::size_t i = 0; i < items.size(); ++i)
      out += (i ? "," : "") + items[i];
    return out;
  }

  std::vector<std::string> items{"intro", "theme", "outro"};
  int playing = 0;
  void *own = nullptr;
};

VORN_COMPONENT_EXPORT(Playlist)
