#pragma once

namespace kalo::depth {

// The algorithms run on the thread that calls them: the converter's pipeline already gives
// depth estimation a thread of its own beside decoding and encoding, and the preview keeps
// its work to its decoding thread. OpenCV would otherwise spread its loops over a pool of
// its own as wide as the machine, competing with the encoder for the same cores. Process
// wide (OpenCV has one setting); safe to call any number of times from any thread.
void keepOpenCvOnTheCallingThread();

}  // namespace kalo::depth
