// Headers nearly every test includes; compiled once and shared by the test executables.
#pragma once

#include "CorePch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
