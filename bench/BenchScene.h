#pragma once
// A world's scene held the way the viewer holds it: under a referenced root
// watched by a scene manager, so every field a step writes notifies up to
// the root and asks for a redraw, as it does in the programs. Nothing is
// drawn and no display is needed.

class SoSceneManager;
class SoSeparator;

class BenchScene {
public:
    explicit BenchScene(SoSeparator *worldScene);  // worldScene with reference count zero
    ~BenchScene();
    BenchScene(const BenchScene &) = delete;
    BenchScene &operator=(const BenchScene &) = delete;

    SoSeparator *root;
    SoSceneManager *manager;
};
