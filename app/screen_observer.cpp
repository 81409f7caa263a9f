/*
 * Puts a run's two decisions to the user: a question that waits for its answer when the grid is
 * too large, and a keyboard poll that returns at once.
 */
#include "app/screen_observer.h"

#include "dialog/prompts.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/presenter.h"

namespace zan {

bool ScreenObserver::continue_with_large_grid(int ns, int max_boxes) {
  Graphics* gfx = pc_ ? pc_->gfx : nullptr;
  if (gfx) gfx->leave();
  con_.print("NS too large [%d]. Max space grid allowed: %d\r\n", ns, max_boxes);
  if (ask_letter(con_, "Do you want to continue the simulation", "YN") == 'N') return false;
  if (gfx) {
    gfx->enter();
    draw_frame(*pc_);
  }
  return true;
}

bool EscStopObserver::stop_requested() {
  if (stopped_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_look_) return false;
  next_look_ = now + std::chrono::milliseconds(20);
  // Reads on through everything typed since the last look, so an Esc behind other keys is found;
  // keys after it stay unread.
  while (keys_.key_waiting()) {
    if (keys_.wait_key() == kEsc) {
      stopped_ = true;
      break;
    }
  }
  return stopped_;
}

}  // namespace zan
