// Precompiled for the test programs, their support library and the benchmarks.
#pragma once

#include "ui.h"

#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
