// Shared by the tests and the benchmark of the neighbourhood, position and output adjustments: a
// typical (non-neutral) setting of each, its neutral strength and its strongest setting.
#pragma once

#include <functional>
#include <vector>

#include "AdjustmentCases.h"

namespace nbcases {

using adjcases::setValue;
using adjcases::var;

struct Case {
    const char* typeName;
    std::function<void(ImageMod&)> typical;
    std::function<void(ImageMod&)> neutral;
    std::function<void(ImageMod&)> strongest;
};

inline void setChoice(ImageMod& mod, int index, int choice) { var(mod, index).choiceIndex = choice; }

// The adjustments that change pixels (the watermark needs a file and has tests of its own; crop
// and output size leave tiles alone).
inline const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        {"Dynamics", [](ImageMod& m) { setValue(m, 0, 60.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }, [](ImageMod& m) { setValue(m, 0, 100.0f); }},
        {"Vignette", [](ImageMod& m) { setValue(m, 0, 0.65f); setValue(m, 2, 0.75f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); },
         [](ImageMod& m) { setValue(m, 0, 1.0f); setValue(m, 1, 100.0f); setValue(m, 2, 0.0f); }},
        {"Lightleak", [](ImageMod& m) { setValue(m, 0, 0.8f); setValue(m, 1, 37.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Noise", [](ImageMod& m) { setValue(m, 0, 25.0f); setValue(m, 2, 13.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); },
         [](ImageMod& m) { setValue(m, 0, 100.0f); setValue(m, 1, 0.0f); }},
        {"Sharpen", [](ImageMod& m) { setValue(m, 0, 30.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }, [](ImageMod& m) { setValue(m, 0, 100.0f); }},
        {"Blur", [](ImageMod& m) { setValue(m, 0, 35.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }, [](ImageMod& m) { setValue(m, 0, 100.0f); }},
        {"Radial Blur", [](ImageMod& m) { setValue(m, 0, 0.5f); setValue(m, 2, 0.8f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); }, [](ImageMod& m) { setValue(m, 0, 1.0f); }},
        {"Discolor", [](ImageMod& m) { setValue(m, 0, 0.7f); setValue(m, 1, 21.0f); },
         [](ImageMod& m) { setValue(m, 0, 0.0f); },
         [](ImageMod& m) { setValue(m, 0, 1.0f); var(m, 3).value = 2.0f; }},
    };
    return list;
}

}  // namespace nbcases
