// Package api is the sample API: every exported struct gets deep-copy methods.
// +cvn:twinforge=package
package api
