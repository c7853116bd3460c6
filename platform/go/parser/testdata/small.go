// Package small is a fixture.
package small

import "fmt"

var _ = fmt.Sprint
