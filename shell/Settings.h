#pragma once
// What the shell does differently in each program: the key help, where the
// camera and the light stand, and how often and how far the world is stepped.
// The two records below are the two programs; everything else is shared.

enum class LightKind { directional, spot };

struct Settings {
    const char *firstHelpLine;  // printed as is, line break included
    const char *secondHelpLine;
    float cameraPosition[3];  // scene units
    float cameraAim[3];       // point the camera looks at, scene units
    LightKind lightKind;
    float lightLocation[3];   // spot light only, scene units
    float lightDirection[3];  // need not be of unit length
    float lightIntensity;     // 0 to 1
    float lightDropOffRate;   // spot light only: fall-off from the axis, 0 to 1
    float lightCutOffAngle;   // spot light only: half-angle of the cone, radians
    float timerInterval;      // wall-clock seconds between two ticks
    float timeStep;           // simulated seconds per tick
};

// A directional light has no location, fall-off or cone: those stay zero.
inline constexpr Settings kParticleSettings = {
    .firstHelpLine = "To start/stop simulation press 'p'\n",
    .secondHelpLine = "To restart simulation press 'r'",  // no line break: the line stays open
    .cameraPosition = {0.0f, -8.0f, 25.0f},
    .cameraAim = {0.0f, 0.0f, 0.0f},
    .lightKind = LightKind::directional,
    .lightLocation = {0.0f, 0.0f, 0.0f},
    .lightDirection = {0.0f, 0.0f, -1.0f},  // straight down
    .lightIntensity = 1.0f,
    .lightDropOffRate = 0.0f,
    .lightCutOffAngle = 0.0f,
    .timerInterval = 0.005f,  // 200 ticks a second
    .timeStep = 0.05f,        // ten times the interval: the particles run faster than the clock
};

inline constexpr Settings kRainSettings = {
    .firstHelpLine = "To start/stop simulation press 'p'\n",
    .secondHelpLine = "To reset rain drops press 'r'\n",
    .cameraPosition = {0.0f, -100.0f, 50.0f},
    .cameraAim = {0.0f, 0.0f, 0.0f},
    .lightKind = LightKind::spot,
    .lightLocation = {100.0f, -50.0f, 50.0f},
    .lightDirection = {-100.0f, 50.0f, -50.0f},  // from the location toward the origin
    .lightIntensity = 1.0f,
    .lightDropOffRate = 0.1f,
    .lightCutOffAngle = 0.7f,  // about 40 degrees
    .timerInterval = 0.02f,    // 50 ticks a second
    .timeStep = 0.02f,         // the water runs in real time
};
