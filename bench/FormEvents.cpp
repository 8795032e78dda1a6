// Cost of turning one SDL event into the form's events.
#include "FormEvents.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Feeds hand-built SDL events through one EventTranslator and times each call to Translate. Mix
// supplies seven events in the order a user would cause them, with each release right after its
// press, and the first benchmark walks that list in a ring. The second sends mouse moves alone. In
// both, the translator and the output vector live through the whole run, so whatever the
// translator keeps carries over from one event to the next.
std::vector<SDL_Event> Mix() {
  std::vector<SDL_Event> events;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 100;
  events.push_back(e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.mod = KMOD_NUM;
  events.push_back(e);
  e.type = SDL_KEYUP;
  events.push_back(e);
  e = {};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, "Ж");
  events.push_back(e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  events.push_back(e);
  e.type = SDL_MOUSEBUTTONUP;
  events.push_back(e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1;
  events.push_back(e);
  return events;
}

void BM_TranslateEvent(benchmark::State& State) {
  const std::vector<SDL_Event> events = Mix();
  platform::EventTranslator translator;
  std::vector<platform::FormEvent> out;
  // clear() keeps this capacity, so an event giving up to eight form events causes no allocation
  // here.
  out.reserve(8);
  size_t i = 0;
  for (auto _ : State) {
    out.clear();
    translator.Translate(events[i], out);
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) % events.size();
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TranslateEvent);

void BM_TranslateMouseMove(benchmark::State& State) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  platform::EventTranslator translator;
  std::vector<platform::FormEvent> out;
  out.reserve(8);
  for (auto _ : State) {
    out.clear();
    // The mask wraps 1023 + 1 back to 0, so two moves in a row differ in position.
    e.motion.x = (e.motion.x + 1) & 1023;
    translator.Translate(e, out);
    benchmark::DoNotOptimize(out.data());
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TranslateMouseMove);

}  // namespace

BENCHMARK_MAIN();
