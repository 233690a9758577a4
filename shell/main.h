// The process entry of the application and the classes it makes by name.
#pragma once

namespace shell {

// Adds the application delegate class "AppDelegate" to the platform's runtime.
void registerClasses();
// Starts the application with the delegate class "AppDelegate" and returns the platform's
// exit status once its run loop is stopped.
int main(int argc, char** argv);

}  // namespace shell
