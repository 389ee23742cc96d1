// Test support: a scratch directory that is the working directory while a
// test runs, so that scripts and their includes can use plain names.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "plmc/source/source.h"
#include "tests/cli_harness.h"

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  // Writes `bytes` exactly as given to the file `name`.
  static void Write(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The error raised when "main.epl" holding `script` is read.
  static Error ReadError(std::string_view script) {
    Write("main.epl", script);
    try {
      SourceFiles files("main.epl");
    } catch (const Error& e) {
      return e;
    }
    Error none;
    none.msg = "(no error)";
    return none;
  }

 private:
  std::filesystem::path old_;
  plmtest::TempDir dir_;
};
