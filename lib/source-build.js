'use strict';
// What building the addon from source needs, and how a user starts it: told
// by the loader when no binary loads and by the install step when a build fails.
module.exports =
  'Building it from source needs CMake 3.15 or later, a C++20 compiler (GCC 11, Clang 14 or Visual Studio 2022 ' +
  'with its C++ workload) and Ninja or make; cmake-js is fetched for the build by npx. With those installed, npm ' +
  'users run `npm rebuild asn1-native` (where npm blocks install scripts, after `npm install-scripts approve ' +
  'asn1-native`); pnpm users allow its build with `pnpm approve-builds`, then run `pnpm rebuild asn1-native`.';
