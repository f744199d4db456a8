#pragma once
// The page's frame cost (index.html?bench), asked for by the page's main and
// given by the benchmark (bench/page_bench.cpp), which the browser build
// links in: the play frame of bench/run.sh (wave 1, four bunkers, ten shots,
// 320 x 240; logic and drawing) timed in the browser, and the page's present
// of that frame (the pixels handed to the canvas and shown).
#include <string>

namespace zo::bench {

// Runs the measurements and returns the figures as one JSON object, in
// microseconds a frame: "frameUs" and "presentUs" (medians of the
// repetitions), "frameMinUs" and "presentMinUs" (their least).
std::string RunPageBench();

}  // namespace zo::bench
