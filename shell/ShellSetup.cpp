/*
 * Turns a Settings record into key help on stdout, unreferenced Coin nodes and a timer interval;
 * Shell::buildRoot adds the nodes to its root, which then owns them.
 */
#include "shell/ShellSetup.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSpotLight.h>

#include <cstdio>

void printHelp(const Settings &settings) {
    printf("%s", settings.firstHelpLine);
    printf("%s", settings.secondHelpLine);
    // The particle help ends without a line break, so a line-buffered terminal could hold it back
    // without this flush.
    fflush(stdout);
}

SoPerspectiveCamera *makeCamera(const Settings &settings) {
    SoPerspectiveCamera *camera = new SoPerspectiveCamera;
    camera->position.setValue(SbVec3f(settings.cameraPosition));
    // Needs the position set first: pointAt derives the orientation from the direction between the
    // camera's current position and the aim.
    camera->pointAt(SbVec3f(settings.cameraAim));
    return camera;
}

SoNode *makeLight(const Settings &settings) {
    if (settings.lightKind == LightKind::spot) {
        SoSpotLight *light = new SoSpotLight;
        light->location.setValue(SbVec3f(settings.lightLocation));
        light->direction.setValue(SbVec3f(settings.lightDirection));
        light->intensity.setValue(settings.lightIntensity);
        light->dropOffRate.setValue(settings.lightDropOffRate);
        light->cutOffAngle.setValue(settings.lightCutOffAngle);
        return light;
    }
    // Any kind other than spot ends here, with location, drop-off and cut-off left unread.
    SoDirectionalLight *light = new SoDirectionalLight;
    light->intensity.setValue(settings.lightIntensity);
    light->direction.setValue(SbVec3f(settings.lightDirection));
    return light;
}

SbTime timerInterval(const Settings &settings) { return SbTime(double(settings.timerInterval)); }
