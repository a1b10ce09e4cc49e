/*
 * Keeps a world's scene under an active manager until destruction.
 */
#include "bench/BenchScene.h"

#include <Inventor/SoSceneManager.h>
#include <Inventor/nodes/SoSeparator.h>

BenchScene::BenchScene(SoSeparator *worldScene) : root(new SoSeparator), manager(new SoSceneManager) {
    root->ref();
    root->addChild(worldScene);
    manager->setSceneGraph(root);
    manager->activate();
}

BenchScene::~BenchScene() {
    manager->deactivate();
    delete manager;
    // Released last, so the root outlives the manager that watches it.
    root->unref();
}
