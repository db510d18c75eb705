# Values fixed when the product is built. Change them at configure time, for example
#   cmake --preset release -DTESSALY_SUPPORT_EMAIL=help@example.org
# Targets that need one receive it as a compile definition of the same name.
set(TESSALY_ORGANIZATION_DOMAIN "quillmoor.com" CACHE STRING
    "The maker's web domain, set as the application's organisation domain")
set(TESSALY_SUPPORT_EMAIL "support@quillmoor.com" CACHE STRING
    "Support address shown in the fatal-error message")
set(TESSALY_UPDATE_HOST "updates.quillmoor.com" CACHE STRING
    "Host of the update service, asked over HTTPS at its path /updates")
# A host name alone: the scheme (always HTTPS) and the path are the program's.
if(NOT TESSALY_UPDATE_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
  message(FATAL_ERROR "TESSALY_UPDATE_HOST must be a host name, got '${TESSALY_UPDATE_HOST}'")
endif()
