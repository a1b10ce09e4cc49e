#include "window/SensorDriverState.h"

#include "window/BindingViewer.h"

namespace sensorDriverState {
SensorDriver requested = SensorDriver::windowLayer;
SensorDriver inForce = SensorDriver::none;
}

// Kept here, once for both backends, beside the state it sets.
void BindingViewer::requestSensorDriver(SensorDriver driver) { sensorDriverState::requested = driver; }

SensorDriver WindowSystem::sensorDriver() { return sensorDriverState::inForce; }
