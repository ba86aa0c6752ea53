#pragma once

// Installs the process-wide HTTP defaults: every platform HTTP client made afterwards gets a 30 s connection
// timeout and a 30 s idle timeout. Start-up calls it before any request is made.
void configureHttpOverrides();
