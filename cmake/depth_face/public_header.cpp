// Compiled at configure time as a user of the depth library: its public face must be enough.
#include "kalo/depth/estimator.h"
#include "kalo/depth/face_model.h"
#include "kalo/depth/stereo_overlay.h"
#include "kalo/depth/synthesizer.h"

int main() { return kalo::depth::DepthFilterOptions().strength > 0 ? 0 : 1; }
