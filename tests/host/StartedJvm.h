#pragma once

// The one JVM a test program may start (a process can start only one), with its class path.

#include <jni.h>

#include <string>

namespace hosttest {

inline JavaVM* startedJvm(const std::string& classPath) {
  static JavaVM* started = [&classPath] {
    std::string path = "-Djava.class.path=" + classPath;
    // Without its performance counters, which it would keep in /tmp/hsperfdata_<user>.
    std::string noPerfData = "-XX:-UsePerfData";
    JavaVMOption options[2];
    options[0].optionString = path.data();
    options[0].extraInfo = nullptr;
    options[1].optionString = noPerfData.data();
    options[1].extraInfo = nullptr;
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* jvm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&jvm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return jvm;
    return jvm;
  }();
  return started;
}

}  // namespace hosttest
