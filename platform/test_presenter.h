// An in-process presenter for tests: keys come from a script, and the test reads the
// console cells, the cursor and the graphics pixels directly.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/presenter.h"

namespace zan {

class TestPresenter : public Presenter {
 public:
  /// Each byte is one key ('\r' or '\n' is Enter).
  void keys(std::string_view bytes);
  /// A line followed by Enter.
  void line(std::string_view text);
  /// An extended key: 75 Left, 77 Right, 115 Ctrl+Left, 116 Ctrl+Right, 82 Ins, 83 Del,
  /// 120..129 Alt+1..Alt+0.
  void extended(int code);
  /// Whether key_waiting() answers yes while keys remain (default: no, as headless).
  void set_keys_waiting(bool v) { report_waiting_ = v; }
  /// Whether the presenter stands for a person at a terminal (default: no, a script).
  void set_interactive(bool v) { interactive_ = v; }

  size_t keys_left() const { return script_.size(); }
  int bells() const { return bells_; }
  int graphics_switches() const { return graphics_switches_; }

  bool interactive() const override { return interactive_; }
  bool key_waiting() override { return report_waiting_ && !script_.empty(); }
  int next_key() override;
  void on_bell() override { ++bells_; }
  void on_graphics_mode(bool) override { ++graphics_switches_; }

 private:
  std::deque<int> script_;
  bool report_waiting_ = false;
  bool interactive_ = false;
  int bells_ = 0;
  int graphics_switches_ = 0;
};

}  // namespace zan
