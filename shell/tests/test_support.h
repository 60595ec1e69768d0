// Shared fixtures: an asset table built in code, a temporary folder, a fake platform.
#pragma once

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bridge.h"
#include "embedded_assets.h"
#include "sha256.h"

namespace quorvel::test {

// Converts text to bytes and back, one char per byte, with no change of encoding.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// An EmbeddedAssets over files given in code, compressed like the generator does.
class AssetFixture {
 public:
  // Files are sorted by key, so the entries come out in key order. Each key and hash text is held
  // behind a unique_ptr, so its address stays the same as the vectors grow.
  AssetFixture(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files) {
    std::sort(files.begin(), files.end());
    for (auto& [key, bytes] : files) {
      keys_.push_back(std::make_unique<std::string>(key));
      // The buffer is the encoder's worst-case size plus slack. BrotliEncoderCompress, at quality
      // 5, sets size to the bytes it wrote, and the vector is cut to that.
      std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
      std::vector<std::uint8_t> out(size);
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size,
                            out.data());
      out.resize(size);
      data_.push_back(std::move(out));
      // Each .js file also records its CSP sha256 source text, made from the uncompressed bytes.
      if (key.ends_with(".js")) hash_texts_.push_back(std::make_unique<std::string>(csp_sha256_source(bytes)));
    }
    // A second pass builds one entry per key from the stored key text and compressed buffer, in
    // the same sorted order.
    for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({*keys_[i], data_[i].data(), data_[i].size()});
    // Hash texts are sorted by their content, so the hash list does not depend on file order.
    std::sort(hash_texts_.begin(), hash_texts_.end(), [](const auto& a, const auto& b) { return *a < *b; });
    for (const auto& text : hash_texts_) hashes_.push_back({HashKind::Script, *text});
    // One page, /index.html, is registered, with an empty second field.
    pages_.push_back({"/index.html", {}});
    assets_ = EmbeddedAssets{entries_, hashes_, pages_};
  }
  const EmbeddedAssets& assets() const { return assets_; }
  // Breaks the stored stream of `key` so it no longer decompresses.
  void corrupt(std::string_view key) {
    // Only the size an entry reports is halved, so the stream is cut short while the stored bytes
    // stay as they were; an unknown key changes nothing.
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].key == key) entries_[i].size = data_[i].size() / 2;
  }

 private:
  std::vector<std::unique_ptr<std::string>> keys_;
  std::vector<std::vector<std::uint8_t>> data_;
  std::vector<std::unique_ptr<std::string>> hash_texts_;
  std::vector<EmbeddedEntry> entries_;
  std::vector<CspHash> hashes_;
  std::vector<PageHashes> pages_;
  EmbeddedAssets assets_;
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // The name joins two random numbers, so separate tests get different folders.
    path_ = std::filesystem::temp_directory_path() /
            ("quorvel-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code error;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }
  // Joins a name below the folder and returns it as text, for calls that take string paths.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Records what the bridge asks of the platform and answers as configured.
class FakeNative : public NativeServices {
 public:
  std::vector<MessageBoxRequest> boxes;
  std::vector<FolderPickerRequest> pickers;
  std::vector<SaveDialogRequest> saves;
  std::string box_answer = "Ok";
  std::optional<std::string> picked;  // nothing: cancelled
  std::optional<std::string> saved;
  std::optional<std::string> dialog_error;
  std::map<int, std::string> folders;
  int background_runs = 0;
  bool defer = false;  // hold dialog answers and background work until run_pending()
  std::deque<std::function<void()>> pending;

  void message_box(const MessageBoxRequest& request, std::function<void(std::string)> done) override {
    boxes.push_back(request);
    // The request is recorded, and the answer set at this moment is captured, then delivered now
    // or at run_pending.
    later([done, answer = box_answer] { done(answer); });
  }
  void pick_folder(const FolderPickerRequest& request, PathDone done) override {
    pickers.push_back(request);
    // The picked path and the error are copied when the request is made, so changing them later
    // does not alter a held answer.
    later([done, path = picked, error = dialog_error] { done(path, error); });
  }
  void save_file(const SaveDialogRequest& request, PathDone done) override {
    saves.push_back(request);
    later([done, path = saved, error = dialog_error] { done(path, error); });
  }
  std::optional<std::string> known_folder(int directory) override {
    auto it = folders.find(directory);
    if (it == folders.end()) return std::nullopt;
    return it->second;
  }
  void run_in_background(std::function<void()> work, std::function<void()> then_on_main) override {
    // Counts the call, then runs the work and its continuation one after the other on the calling
    // thread, now or when pending is drained.
    ++background_runs;
    later([work, then_on_main] {
      work();
      then_on_main();
    });
  }
  void run_pending() {
    // Runs held steps in order until none remain, so steps queued by a running step run in the
    // same call.
    while (!pending.empty()) {
      // The step is moved out and popped before it runs, so a step that queues more does not
      // disturb the one in hand.
      auto next = std::move(pending.front());
      pending.pop_front();
      next();
    }
  }

 private:
  void later(std::function<void()> step) {
    // With defer off, every answer and every background task completes inside the call that asked
    // for it.
    if (defer)
      pending.push_back(std::move(step));
    else
      step();
  }
};

}  // namespace quorvel::test
