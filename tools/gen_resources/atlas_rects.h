// The rectangles the pages cut from the texture atlases: file, name, x, y from the image's bottom
// edge, width, height, how the page uses the picture and, for buttons, the other frame.
#pragma once

#include <vector>

namespace atlas {

// How a page uses the rectangle, which decides what must be uniform in it.
enum class Use {
    Sprite,       // drawn at its own size (times the scale)
    Button,       // a button frame: a sprite with a twin of the same size
    Uniform,      // stretched both ways: every pixel the same
    StretchX,     // plain sprite stretched horizontally: every row constant
    StretchY,     // plain sprite stretched vertically: every column constant
    NineX,        // nine-part frame stretched horizontally: the middle third of columns constant per row
    NineY,        // nine-part frame stretched vertically: the middle third of rows constant per column
    NineXY,       // nine-part frame stretched both ways
    Tile,         // repeated: must wrap at its edges
};

struct Rect {
    const char* file;
    const char* name;
    int x, y, w, h;  // y counted from the image's bottom edge
    Use use;
    const char* twin = nullptr;  // name of the pressed (or normal) frame of the same button
};

inline constexpr const char* A1 = "texture_atlas_1.png";
inline constexpr const char* A2 = "texture_atlas_2.png";
inline constexpr const char* A3 = "texture_atlas_3.png";

inline const std::vector<Rect>& rects() {
    static const std::vector<Rect> table = {
        {A1, "edgeShadow", 761, 261, 50, 90, Use::StretchY},
        {A1, "panelBackground", 643, 427, 60, 60, Use::Uniform},
        {A1, "closeButton", 919, 179, 105, 80, Use::Button, "closeButton pressed"},
        {A1, "closeButton pressed", 799, 179, 105, 80, Use::Button, "closeButton"},
        {A1, "scrollIndicator", 812, 260, 18, 66, Use::NineY},
        {A1, "introPicture", 0, 627, 640, 397, Use::Sprite},
        {A1, "libraryButton", 321, 349, 319, 138, Use::Button, "libraryButton pressed"},
        {A1, "libraryButton pressed", 321, 488, 319, 138, Use::Button, "libraryButton"},
        {A1, "cameraButton", 0, 349, 320, 138, Use::Button, "cameraButton pressed"},
        {A1, "cameraButton pressed", 0, 488, 320, 138, Use::Button, "cameraButton"},
        {A1, "aspectGuides", 642, 556, 62, 62, Use::Uniform},
        {A1, "cropShades", 642, 491, 62, 62, Use::Uniform},
        {A1, "cropDoneButton", 912, 0, 112, 67, Use::Button, "cropDoneButton pressed"},
        {A1, "cropDoneButton pressed", 912, 68, 112, 67, Use::Button, "cropDoneButton"},
        {A1, "cropLines vertical", 831, 260, 4, 64, Use::NineY},
        {A1, "cropLines horizontal", 831, 333, 64, 4, Use::NineX},
        {A1, "topBar", 0, 181, 640, 121, Use::NineX},
        {A1, "bottomBar", 0, 208, 640, 117, Use::NineX},
        {A1, "slider knob", 667, 10, 119, 97, Use::Sprite},
        {A1, "slider track", 0, 10, 640, 97, Use::NineX},
        {A1, "previewFrame", 787, 0, 124, 124, Use::NineXY},
        {A1, "menu background", 768, 768, 256, 256, Use::Tile},

        {A2, "remixButton", 1966, 264, 82, 82, Use::Button, "remixButton pressed"},
        {A2, "remixButton pressed", 1966, 181, 82, 82, Use::Button, "remixButton"},
        {A2, "stylesButton", 1883, 430, 82, 82, Use::Button, "stylesButton pressed"},
        {A2, "stylesButton pressed", 1883, 264, 82, 82, Use::Button, "stylesButton"},
        {A2, "bordersButton", 1883, 347, 82, 82, Use::Button, "bordersButton pressed"},
        {A2, "bordersButton pressed", 1883, 181, 82, 82, Use::Button, "bordersButton"},
        {A2, "sliderChoiceButton", 1883, 98, 82, 82, Use::Button, "sliderChoiceButton pressed"},
        {A2, "sliderChoiceButton pressed", 1883, 15, 82, 82, Use::Button, "sliderChoiceButton"},
        {A2, "menuButton", 1800, 98, 82, 82, Use::Button, "menuButton pressed"},
        {A2, "menuButton pressed", 1800, 15, 82, 82, Use::Button, "menuButton"},
        {A2, "photoButton", 1966, 98, 82, 82, Use::Button, "photoButton pressed"},
        {A2, "photoButton pressed", 1966, 15, 82, 82, Use::Button, "photoButton"},
        {A2, "shareButton", 0, 333, 446, 110, Use::Button, "shareButton pressed"},
        {A2, "shareButton pressed", 447, 333, 446, 110, Use::Button, "shareButton"},
        {A2, "saveButton", 0, 0, 446, 110, Use::Button, "saveButton pressed"},
        {A2, "saveButton pressed", 447, 0, 446, 110, Use::Button, "saveButton"},
        {A2, "saveStyleButton", 0, 222, 446, 110, Use::Button, "saveStyleButton pressed"},
        {A2, "saveStyleButton pressed", 447, 222, 446, 110, Use::Button, "saveStyleButton"},
        {A2, "styleLibraryButton", 894, 0, 446, 110, Use::Button, "styleLibraryButton pressed"},
        {A2, "styleLibraryButton pressed", 1341, 0, 446, 110, Use::Button, "styleLibraryButton"},
        {A2, "helpButton", 894, 111, 446, 110, Use::Button, "helpButton pressed"},
        {A2, "helpButton pressed", 1341, 111, 446, 110, Use::Button, "helpButton"},
        {A2, "followButton", 894, 222, 446, 110, Use::Button, "followButton pressed"},
        {A2, "followButton pressed", 1341, 222, 446, 110, Use::Button, "followButton"},

        {A3, "desktopEditionButton", 0, 656, 446, 368, Use::Button, "desktopEditionButton pressed"},
        {A3, "desktopEditionButton pressed", 447, 656, 446, 368, Use::Button, "desktopEditionButton"},
        {A3, "cropButton", 0, 269, 476, 146, Use::Button, "cropButton pressed"},
        {A3, "cropButton pressed", 477, 269, 476, 146, Use::Button, "cropButton"},
        {A3, "onlineLibraryButton", 0, 0, 476, 222, Use::Button, "onlineLibraryButton pressed"},
        {A3, "onlineLibraryButton pressed", 477, 0, 476, 222, Use::Button, "onlineLibraryButton"},
    };
    return table;
}

}  // namespace atlas
