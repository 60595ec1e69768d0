// Prints the embedded page's size figures and how long answering a request takes.
//   cmake --build build/shell --target bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "assets.h"
#include "bridge_protocol.h"
#include "identity.h"

namespace {

// Times serve_asset for one URL over the given number of runs and returns the middle timing. A
// status other than 200 is reported on stderr, but that run is still timed and counted.
double median_microseconds(const quorvel::EmbeddedAssets& assets, const quorvel::SecurityConfig& security,
                           const std::string& url, int runs) {
  std::vector<double> times;
  times.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto answer = quorvel::serve_asset(assets, security, url);
    auto end = std::chrono::steady_clock::now();
    if (answer.status != 200) std::fprintf(stderr, "unexpected status %d for %s\n", answer.status, url.c_str());
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  // nth_element moves the value of rank runs / 2 into place without sorting the rest. With runs =
  // 501 that is the 251st of 501 timings, the exact median. runs must be positive, or index runs /
  // 2 is out of range.
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[runs / 2];
}

}  // namespace

int main() {
  const auto& assets = quorvel::generated_embedded_assets();
  auto security = quorvel::app_config().security;
  // stored sums the sizes recorded in the table; served sums the bytes that asset_get hands back
  // for each key.
  std::size_t stored = 0, served = 0;
  std::string main_script;
  std::size_t main_stored = 0, main_served = 0;
  for (const auto& entry : assets.entries) {
    auto bytes = quorvel::asset_get(assets, entry.key);
    stored += entry.size;
    // A key that asset_get cannot answer adds nothing to the served total.
    served += bytes ? bytes->size() : 0;
  }
  auto index = quorvel::asset_get(assets, "/index.html");
  std::smatch match;
  // Without a start page the text stays empty, so no script is matched and the main-script lines
  // are skipped.
  std::string index_text = index ? std::string(index->begin(), index->end()) : "";
  // The start page names its script relative to itself ("./assets/…"); the table's keys are paths
  // of the page origin ("/assets/…").
  if (std::regex_search(index_text, match, std::regex(R"re(<script[^>]*src="\.?(/[^"]+\.js)")re")))
    main_script = match[1];
  // The matched path is compared with each key exactly, so only a script with that exact key gets
  // its sizes.
  for (const auto& entry : assets.entries)
    if (entry.key == main_script) {
      main_stored = entry.size;
      main_served = quorvel::asset_get(assets, entry.key)->size();
    }

  std::printf("embedded files: %zu (%zu scripts)\n", assets.entries.size(), assets.script_hashes.size());
  // The percentage is stored bytes as a share of served bytes. For example, 40 000 stored and 100
  // 000 served prints 40.0 %. A served total of zero prints 0.0 and never divides.
  std::printf("embedded bytes: %zu stored, %zu served (%.1f %%)\n", stored, served,
              served ? 100.0 * double(stored) / double(served) : 0.0);
  // An odd count, so the median is one measured value and not an average of two.
  const int runs = 501;
  if (!main_script.empty()) {
    std::printf("main script %s: %zu stored, %zu served\n", main_script.c_str(), main_stored, main_served);
    std::printf("answer for the main script: median %.1f us over %d requests (decompressed every time)\n",
                median_microseconds(assets, security, std::string(quorvel::protocol::kPageOrigin) + main_script, runs),
                runs);
  }
  std::printf("answer for the start page (policy completed): median %.1f us over %d requests\n",
              median_microseconds(assets, security, std::string(quorvel::protocol::kPageOrigin) + "/", runs), runs);
  return 0;
}
