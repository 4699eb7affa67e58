#pragma once
// Stand-in for the system's thread quality-of-service classes. This machine
// has no such classes: setting one on thread attributes is accepted and has
// no effect, so threads run at the default scheduling of the process.
#include <cerrno>
#include <pthread.h>

using qos_class_t = unsigned int;
constexpr qos_class_t QOS_CLASS_USER_INTERACTIVE = 0x21;
constexpr qos_class_t QOS_CLASS_USER_INITIATED = 0x19;
constexpr qos_class_t QOS_CLASS_DEFAULT = 0x15;
constexpr qos_class_t QOS_CLASS_UTILITY = 0x11;
constexpr qos_class_t QOS_CLASS_BACKGROUND = 0x09;
constexpr int QOS_MIN_RELATIVE_PRIORITY = -15;

inline int pthread_attr_set_qos_class_np(pthread_attr_t* attr, qos_class_t qos, int relativePriority) {
  if (!attr || relativePriority > 0 || relativePriority < QOS_MIN_RELATIVE_PRIORITY) return EINVAL;
  (void)qos;
  return 0;
}
