// Package api is the sample API: every exported struct gets deep-copy methods.
// +cvn:twinforge=package
package api

//go:generate twinforge -i example.com/sample/api -h $GOPATH/../../hack/boilerplate.go.txt
