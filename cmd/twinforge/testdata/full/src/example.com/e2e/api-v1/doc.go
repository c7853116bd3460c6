// Package api lives in a directory whose name is not its own.
// +cvn:twinforge=package
package api
