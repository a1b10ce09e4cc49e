/*
 * Stores the requested and active sensor drivers; a request only records the choice and leaves
 * inForce unchanged.
 */
#include "window/SensorDriverState.h"

namespace sensorDriverState {
SensorDriver requested = SensorDriver::windowLayer;
SensorDriver inForce = SensorDriver::none;
}

void WindowSystem::requestSensorDriver(SensorDriver driver) { sensorDriverState::requested = driver; }

SensorDriver WindowSystem::sensorDriver() { return sensorDriverState::inForce; }
