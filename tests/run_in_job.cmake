# A helper for the tests under Wine: runs a command in a job object with memory limits.
add_executable(run_in_job EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/run_in_job.cpp)
target_link_libraries(run_in_job PRIVATE project_warnings)
