// Vertices simulated ahead for the starts of one fit. The starts of a fit do unequal
// work, so the threads whose start has ended would sit idle while the slowest goes
// on alone. Instead a start offers the rows it may try next (a cycle's expansion and
// both contractions while its reflection is simulated, the shrink's vertices while
// its contraction is), and an idle thread simulates them on a copy of the start's
// records. The start takes a simulation only when it was run on the very inputs its
// own run would have had (the row, the concentrations, NI and RU as the runs before
// left them) and touched nothing a run of its own would show or ask; then it scores
// the curve itself. It never waits for a helper: a row still running it runs too,
// and the first run to end gives the curve (both are the same). Every other row it
// simulates as before. The search, its log and
// its simplex are therefore the same bit for bit whoever simulated what, and a row
// counts as a simulation only when the search uses it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "model/model.h"

namespace zan {

struct App;
struct HelperScratch;
struct VertexOffer;

/// The offers of the starts of one fit and the threads that run them.
class OfferBoard {
 public:
  /// starts: how many starts must end before help returns.
  explicit OfferBoard(int starts) : starts_(starts) {}
  OfferBoard(const OfferBoard&) = delete;
  OfferBoard& operator=(const OfferBoard&) = delete;

  /// Simulates offered rows until every start has ended: of the rows waiting, the
  /// one of lowest rank, the oldest of equals.
  void help();
  /// A start has ended (whether it finished, stopped or failed).
  void start_ended();
  /// Some thread is in help: a row offered now will be taken up soon.
  bool helping() const;

  /// For StartOffers: queues an offer.
  void post(const std::shared_ptr<VertexOffer>& offer);
  /// Takes offer back when no helper has begun it (true).
  bool take_back(VertexOffer& offer);
  /// Withdraws offers not begun, and asks running ones to stop.
  void withdraw(const std::vector<std::shared_ptr<VertexOffer>>& offers);

 private:
  void simulate(VertexOffer& offer, HelperScratch& scratch);

  mutable std::mutex mu_;
  std::condition_variable posted_;                  // an offer queued, or the last start ended
  std::deque<std::shared_ptr<VertexOffer>> queue_;  // oldest first
  int helpers_ = 0;                                 // threads in help
  int starts_;
  int ended_ = 0;
};

/// One start's side of the board.
class StartOffers {
 public:
  /// app: the start's, its records as its search begins; the measured curve,
  /// mechanism and selection stay as they are until the search ends. Offers are made
  /// only for a fit of one curve whose runs do not read the scale of the run before
  /// them (the double layer's charging current does).
  StartOffers(OfferBoard& board, const App& app);
  ~StartOffers();
  StartOffers(const StartOffers&) = delete;
  StartOffers& operator=(const StartOffers&) = delete;

  /// True when an offer now will be taken up: some thread helps.
  bool wanted() const;
  /// Offers a row of m.opt.count values: rank 0 for a row the start needs next, more
  /// for one it may need, the least likely last. A row on offer already or that
  /// cannot be simulated is not offered again.
  void offer(const Model& m, const double* row, int rank);
  /// single_fit(app, v), the simulation taken from a helper when one ran row v on
  /// the inputs the start's own run would have: when the helper is still at it, the
  /// start runs the row too, and the first to end gives the curve.
  double evaluate(App& app, int v);
  /// Withdraws every offer still out: the rows that a cycle did not need.
  void withdraw();
  /// Simulations taken from helpers.
  long taken() const { return taken_; }

 private:
  OfferBoard& board_;
  std::shared_ptr<const Model> base_;   // nullptr: no offers for this fit
  std::unique_ptr<Mechanism> scratch_;  // written by apply_vertex for an offer's conc
  std::vector<std::shared_ptr<VertexOffer>> out_;
  long taken_ = 0;
};

}  // namespace zan
